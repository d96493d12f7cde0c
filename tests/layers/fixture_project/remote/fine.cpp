// All allowed: its own folder, the board's wire, the public header.
#include "morlo/morlo.h"
#include "remote/socket.h"
#include "sim/scan_wire.h"
