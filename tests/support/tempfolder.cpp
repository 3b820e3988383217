#include "tempfolder.h"
