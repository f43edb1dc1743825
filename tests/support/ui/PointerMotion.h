#pragma once
// Moves the display's pointer (and clicks) as an input device would (the XTEST extension), so that the
// program sees enter, move and exit as from a user's mouse.
namespace dexlin::test
{
/** False when the display or its XTEST extension is missing. */
bool movePointerTo (int x, int y);
/** Moves the pointer there and presses and releases the left button, as a user's click. */
bool clickAt (int x, int y);
} // namespace dexlin::test
