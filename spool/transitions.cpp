/*
 * Pure decisions over one queue entry. They read numbers from command-line words, apply stat and
 * tries changes to a tSpoolEntry, and pick and order dispatch candidates. applyDispatchMark chains
 * applyTries and applyStat; isCandidate and isDue filter entries, and sortCandidates orders the
 * survivors.
 */
#include "transitions.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/numbers.h"
#include "common/job_status.h"

std::optional<int> leadingNumber(const char* word, bool& held) {
  LeadingNumber n = readLeadingNumber(word);
  held = n.digits;
  // With no digits the result is 0 and held is false, so a caller can tell a missing number from a
  // written 0.
  if (!held) return 0;
  // When the number is out of int range the result is none, while held stays true.
  if (n.value < INT_MIN || n.value > INT_MAX) return std::nullopt;
  return static_cast<int>(n.value);
}

std::optional<int> leadingNumber(const char* word) {
  bool held;
  return leadingNumber(word, held);
}

std::optional<int> queueCountWord(const char* word) {
  if (*word == '-') return std::nullopt;  // digits only, not even "-0"
  auto v = parseQueueNumber(word, 0, INT_MAX);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

int applyStat(tSpoolEntry& e, int newStatus, long now) {
  int before = e.status;
  if (!(newStatus == JS_DISPATCHED && e.status == JS_SENDING)) e.status = newStatus;
  e.changed = now;
  // The test runs after the update: with maxtries 3 and trycount 3, a stat to JS_WAITING ends as
  // JS_FAILED.
  if (e.status == JS_WAITING && e.trycount == e.maxtries) e.status = JS_FAILED;
  return before;
}

void applyTries(tSpoolEntry& e, const char* word) {
  if (std::strcmp(word, "+") == 0) {
    if (e.trycount < INT_MAX) ++e.trycount;
  } else if (std::strcmp(word, "-") == 0 && e.trycount == e.maxtries) {
    if (e.trycount > INT_MIN) --e.trycount;
  } else {
    bool held = false;
    auto n = leadingNumber(word, held);
    if (held && n) e.trycount = *n;
    if ((e.status == JS_FAILED || e.status == JS_SENT) && e.trycount == 0) e.status = JS_WAITING;
  }
  if (e.trycount == e.maxtries) e.status = JS_FAILED;
}

int applyDispatchMark(tSpoolEntry& e, long now) {
  // The count goes up before the status change, so applyStat's returned value is the status as
  // applyTries left it.
  applyTries(e, "+");
  return applyStat(e, JS_DISPATCHED, now);
}

bool isCandidate(const tSpoolEntry& e) {
  if (e.status == JS_SENT || e.status == JS_FAILED || e.status == JS_NO_JOB_FILE) return false;
  return e.trycount < e.maxtries;
}

// Example: with now 1000 and a wait of 300, any entry changed at 700 or earlier is due.
bool isDue(const tSpoolEntry& e, long now, long long retryWaitSecs) {
  // Written so that no sum can overflow: `changed` comes from the queue file
  // and may hold any long.
  return static_cast<long long>(e.changed) <= static_cast<long long>(now) - retryWaitSecs;
}

void sortCandidates(std::vector<Candidate>& c) {
  std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.trycount != b.trycount) return a.trycount < b.trycount;
    return a.job < b.job;
  });
}
