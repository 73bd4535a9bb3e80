/*
 * Starts the spooler's status report and the post-process script as background children, under the
 * caller's ids and with a fixed PATH under the product home. reportJobStatus keeps each report's
 * pid in ctx.spoolReports, and waitForEarlierReports reaps them, so a final report should come
 * after that wait.
 */
#include "spool_report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "common/spawn.h"
#include "debug_log.h"
#include "sender_context.h"
#include "sender_options.h"

extern char** environ;

std::string spoolJobName(const SenderContext& ctx) {
  // The first data path wins over the job name, and only its base name is used.
  if (!ctx.settings.dataFiles.empty()) return baseNameOf(ctx.settings.dataFiles[0]);
  return ctx.settings.jobName;
}

std::vector<std::string> childEnvironment(const SenderContext& ctx) {
  return cleanEnvironment(ctx.home + "/bin:/usr/bin:/bin", environ);
}

void reportJobStatus(SenderContext& ctx, int jobStatus) {
  std::string job = spoolJobName(ctx);
  // With no home there is no spooler path, and with no job there is nothing to report.
  if (job.empty() || ctx.home.empty()) return;
  SpawnRequest r;
  r.path = ctx.home + "/bin/vlspool";
  r.argv = {"vlspool", "-stat", job, std::to_string(jobStatus)};
  r.env = childEnvironment(ctx);
  // With the caller's ids: the spooler then lets the report change only the
  // caller's own jobs, as for any other command of that user.
  r.uid = ctx.invoker.uid;
  r.gid = ctx.invoker.gid;
  r.wait = false;
  SpawnResult res = spawnProgram(r);
  if (res.pid > 0) ctx.spoolReports.push_back(res.pid);
}

void waitForEarlierReports(SenderContext& ctx, int seconds) {
  const std::time_t end = std::time(nullptr) + seconds;
  while (!ctx.spoolReports.empty()) {
    auto& list = ctx.spoolReports;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](pid_t pid) {
                                int status;
                                pid_t w = ::waitpid(pid, &status, WNOHANG);
                                // A pid is done once reaped, or when waitpid says it is no child
                                // of this process (ECHILD), so it cannot hold the loop until the
                                // deadline.
                                return w == pid || (w < 0 && errno == ECHILD);
                              }),
               list.end());
    // Polls every 20 ms; with `seconds` at 0 or less, it reaps once and stops.
    if (list.empty() || std::time(nullptr) >= end) break;
    ::usleep(20000);
  }
}

void runPostProcess(SenderContext& ctx, int jobStatus) {
  const SenderSettings& s = ctx.settings;
  if (s.postScript.empty() || s.dataFiles.empty() || ctx.home.empty()) return;
  SpawnRequest r;
  r.path = "/usr/bin/nohup";
  // The script gets the full first data path, not the job name.
  r.argv = {"nohup", ctx.home + "/bin/" + s.postScript, s.dataFiles[0], std::to_string(jobStatus)};
  r.env = childEnvironment(ctx);
  // The script is the caller's business: it runs with the caller's ids, never as root.
  r.uid = ctx.invoker.uid;
  r.gid = ctx.invoker.gid;
  r.wait = false;
  spawnProgram(r);
}
