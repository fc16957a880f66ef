#pragma once
// What every particle of `particles` does in one logic step, by its kind:
// timed effects fade and expire, smoke and flames grow and leave children,
// projectiles and pickups run their own update. Also the burning and fading
// of wreck pieces.

class CFigure;

// One step of every particle of `particles`, in set order, with
// `global::it2` as the position. Before a particle's rule runs its successor
// is taken, and the walk continues there: a rule may erase the particle at
// hand (and only that one), and a particle created by a rule is handled in
// this pass only if it went in after that successor (a later layer, or the
// end of a layer still ahead), otherwise first in the next pass.
void particle_pass();

// One step of a wreck piece (a DEBRIS figure), after its CFigure::update:
// it sheds one flame per step during its 2nd to 25th step, lies still until
// its 300th, then fades out. 1 once it has burnt out (after its 600th call)
// and is to be removed by the caller, else 0.
int debris(CFigure* piece);
