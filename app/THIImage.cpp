/*
 * Makes the native picture box; everything else is THIControl's.
 */
#include "THIImage.h"

#include "app/THISimpleForm.h"

THIImage::THIImage(THISimpleForm& form, ImageSettings settings)
    : THIControl(form, toolkit::createImage(form.native(), settings)) {}
