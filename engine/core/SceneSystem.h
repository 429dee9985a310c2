#pragma once
// A per-scene service that joins the frame loop (the physics world, the renderer's draw list).
// Created on first use through Scene::System<T>() and destroyed after the scene's objects.
namespace quibo {

class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// One physics step of `dt` seconds, after every FixedUpdate and before physics-step routines.
    virtual void FixedStep(float /*dt*/) {}
    /// After LateUpdate: draw the frame.
    virtual void Draw() {}
    /// After every system has drawn (in reverse order): puts back what Draw set up for drawing.
    virtual void AfterDraw() {}
    /// Lower runs first in each phase.
    virtual int Order() const { return 0; }
};

}  // namespace quibo
