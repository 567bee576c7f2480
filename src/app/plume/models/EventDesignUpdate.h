#pragma once

// Posted on the event bus after a debug change of the design; views rebuild on it.
struct EventDesignUpdate
{
};
