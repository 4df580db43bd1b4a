#pragma once
// Setting and removing an environment variable for the rest of the test process, one
// implementation per system.

// nullptr removes the variable.
void setVariable(const char* name, const char* value);
