#pragma once

// Posted on the event bus when the design overlay's loading state, picture or switch changes.
struct EventFigmaUpdate
{
};
