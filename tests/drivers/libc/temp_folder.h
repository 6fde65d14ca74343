// The tests' temporary folder under its older name, for the tests that still include it from here.
#ifndef TEMP_FOLDER_H
#define TEMP_FOLDER_H

#include "support/temp_folder.h"

using test_support::TempFolder;

#endif
