/*
 * Holds the shared drawable size; SetSize checks each dimension separately and keeps the old value
 * for zero or negative input.
 */
#include "engine/platform/Screen.h"

namespace quibo {

static int g_width = 1280;
static int g_height = 720;

int Screen::Width() { return g_width; }
int Screen::Height() { return g_height; }
void Screen::SetSize(int width, int height) {
    if (width > 0) g_width = width;
    if (height > 0) g_height = height;
}

}  // namespace quibo
