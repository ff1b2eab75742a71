// A caller who hangs up while the door waits for something other than a key (the sysop's shell,
// another node's lock): the visit ends down the carrier-loss path, as a hang-up in GetInput does.
#pragma once

// Ends the visit when the caller has gone: a hang-up signal (SIGHUP, SIGTERM) or a dropped carrier
// on the open caller line runs CarrierLost; a hang-up signal in a visit without a caller line ends
// it with ExitDoor("N"). Returns when the call goes on.
void EndVisitIfHungUp();
