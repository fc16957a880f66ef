#include "Netplay/actions.hpp"

#include "global.hpp"

bool CActionQueue::push(CNetworkAction* a) {
    if (a->num < 0 || a->num >= slots || counts_[a->num] >= cap_per_slot) {
        delete a;
        return false;
    }
    a->seq = next_seq_++;
    ++counts_[a->num];
    if (a->action_type == global::RESPAWN) ++respawns_[a->num];
    queue_.push(a);
    return true;
}

void CActionQueue::pop() {
    CNetworkAction* a = queue_.top();
    if (a->num >= 0 && a->num < slots) {
        --counts_[a->num];
        if (a->action_type == global::RESPAWN) --respawns_[a->num];
    }
    queue_.pop();
}

void CActionQueue::clear() {
    while (!queue_.empty()) {
        delete queue_.top();
        queue_.pop();
    }
    for (int& c : counts_) c = 0;
    for (int& c : respawns_) c = 0;
}
