/*
 * Keeps per-slot totals in step with a heap of owned actions, so that counts are read without
 * searching the heap.
 */
#include "Netplay/actions.hpp"

#include "global.hpp"

bool CActionQueue::push(CNetworkAction* a) {
    if (!valid_slot(a->num) || counts_[a->num] >= cap_per_slot) {
        delete a;
        return false;
    }
    // Set before queueing, because ActionCompare reads it as the heap places the action.
    a->seq = next_seq_++;
    ++counts_[a->num];
    if (a->action_type == global::RESPAWN) ++respawns_[a->num];
    queue_.push(a);
    return true;
}

void CActionQueue::pop() {
    // The caller must fetch top() first or the action leaks; num and action_type must be unchanged
    // since push, or the wrong totals fall.
    CNetworkAction* a = queue_.top();
    if (valid_slot(a->num)) {
        --counts_[a->num];
        if (a->action_type == global::RESPAWN) --respawns_[a->num];
    }
    queue_.pop();
}

void CActionQueue::drop(int s) {
    if (!valid_slot(s) || counts_[s] == 0) return;
    // A priority_queue exposes only its top, so removal from the middle means emptying and
    // refilling it.
    std::vector<CNetworkAction*> kept;
    kept.reserve(queue_.size());
    while (!queue_.empty()) {
        CNetworkAction* a = queue_.top();
        queue_.pop();
        if (a->num == s)
            delete a;
        else
            kept.push_back(a);
    }
    // Each keeps its sequence number, so equal stamps stay in queueing order.
    for (CNetworkAction* a : kept) queue_.push(a);
    counts_[s] = 0;
    respawns_[s] = 0;
}

void CActionQueue::clear() {
    while (!queue_.empty()) {
        delete queue_.top();
        queue_.pop();
    }
    for (int& c : counts_) c = 0;
    for (int& c : respawns_) c = 0;
}
