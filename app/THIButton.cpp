/*
 * Makes the native push button; each click fires onClick with the click value copied from the
 * settings.
 */
#include "THIButton.h"

#include "app/THISimpleForm.h"

THIButton::THIButton(THISimpleForm& form, ButtonSettings settings)
    : THIControl(form, toolkit::createButton(form.native(), settings,
                                             [this, value = settings.clickValue] { onClick.fire(value); })) {}
