#pragma once
// A picture fitted into a fixed box with its aspect ratio kept (see fitPicture); the margins and a
// box without picture are filled with the background colour. The box does not follow the picture.

#include "app/THIControl.h"

// Threads: see THIControl.
class THIImage : public THIControl {
 public:
  THIImage(THISimpleForm& form, ImageSettings settings);

  NativeImage& image() const { return static_cast<NativeImage&>(native()); }
};
