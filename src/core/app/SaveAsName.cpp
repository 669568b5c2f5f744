#include "app/SaveAsName.h"
