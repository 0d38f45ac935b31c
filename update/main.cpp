// Update: takes no arguments and reads no environment; the services are the
// build's settings.
#include "update/update.h"

int main() { return run_update(nullptr); }
