#pragma once

// Posted on the event bus whenever the store takes a new order context; listeners read the
// context again.
class EventAppContextChanged
{
};
