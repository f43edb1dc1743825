#pragma once
// The window system's events that the program's connection has already read, handed to
// the event loop.
//
// On X11 the framework dispatches window events when the display connection's socket
// becomes readable. Any request that waits for the server's reply (the framework's
// pointer poll, a property read) reads the events that arrived before that reply into the
// connection's own queue; the socket is then empty, and those events wait unseen until
// another one arrives. At rest nothing else may arrive: a close request sent by the
// window manager while such a reply was read would wait until the user moved the mouse.

namespace dexlin
{
/** When the connection holds events the event loop has not seen, has the loop take them
    as it does when the socket has data (from the loop, soon after this returns). Answers
    whether there were such events. Costs no request to the server; does nothing where the
    window system has no such queue. Message thread only. */
bool dispatchQueuedWindowEvents();
} // namespace dexlin
