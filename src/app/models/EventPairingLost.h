#pragma once

// Posted on the event bus when the screen has forgotten its pairing (the token endpoint
// refused the credentials, or the debug reset): the home screen asks for a connection code
// instead of standing on the last order.
class EventPairingLost
{
};
