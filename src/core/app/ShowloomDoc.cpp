#include "app/ShowloomDoc.h"
