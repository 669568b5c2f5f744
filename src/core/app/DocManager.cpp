#include "app/DocManager.h"
