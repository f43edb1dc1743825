#pragma once
// The program's own display connection, as the window tests look at it (apart, so that
// the window system's headers stay out of the tests' sources).
namespace dexlin::test
{
/** Reads everything the server has sent this program into the connection's queue, as any
    request that waits for a reply does, without letting the event loop see it. */
void readIntoTheConnectionsQueue();

/** The events in the connection's queue that the event loop has not taken. */
int queuedWindowEvents();
} // namespace dexlin::test
