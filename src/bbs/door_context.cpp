#include "bbs/door_context.h"

DoorContext door;
