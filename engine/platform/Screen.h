#pragma once
// The drawable size in pixels (headless: --size), read by the camera and the HUD.
namespace quibo {

class Screen {
public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
    static float Aspect() { return Height() > 0 ? static_cast<float>(Width()) / static_cast<float>(Height()) : 1.0f; }
};

}  // namespace quibo
