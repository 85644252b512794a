#include "cloud/CloudSync.h"

#include <gtest/gtest.h>

