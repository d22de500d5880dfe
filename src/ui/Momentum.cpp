#include "ui/Momentum.h"

#include <cmath>

namespace lantai {

void Momentum::track(float delta, double now) {
  mVelocity = 0;
  mSamples.push_back({now, delta});
  forgetBefore(now);
}

void Momentum::forgetBefore(double now) {
  // The window's frames, not one more: a movement exactly kWindow old began before it.
  while (!mSamples.empty() && mSamples.front().at <= now - kWindow + 1e-6) mSamples.pop_front();
}

void Momentum::release(double now) {
  forgetBefore(now);
  float moved = 0;
  for (const Sample& s : mSamples) moved += s.delta;
  mSamples.clear();
  mReleasedAt = now;
  // The movements of the window, over the window: frames run at an even rate, so a finger that covered
  // the window's frames gives its speed, and one that rested before lifting gives little or none.
  mVelocity = moved / static_cast<float>(kWindow);
  if (std::abs(mVelocity) < kStopSpeed) mVelocity = 0;
}

void Momentum::stop() {
  mSamples.clear();
  mVelocity = 0;
}

float Momentum::step(float dt, double now) {
  if (mVelocity == 0 || !(dt > 0) || now <= mReleasedAt) return 0;
  // The exact distance of an exponentially slowing glide over dt, so the frame rate does not change it.
  const float decay = std::exp(-dt / kTimeConstant);
  const float moved = mVelocity * kTimeConstant * (1 - decay);
  mVelocity *= decay;
  if (std::abs(mVelocity) < kStopSpeed) mVelocity = 0;
  return moved;
}

}  // namespace lantai
