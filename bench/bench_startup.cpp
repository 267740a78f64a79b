// SPDX-License-Identifier: MIT
// Start-up of the program against an empty Qt window, run alternately in one run.
//   bench-startup [pairs]      platform from QT_QPA_PLATFORM (offscreen, or xcb under Xvfb)
// Each probe prints the monotonic time of its first flushed paint and exits; the time from
// just before spawning it is its start-up. Peak RSS comes from the child's rusage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Sample
{
    double ms = 0;
    long rssKb = 0;
};

Sample runOnce(const std::string &probe)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(probe.c_str()), nullptr};
    pid_t pid = 0;
    const long long start = nowNs();
    if (posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::perror(probe.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        std::fprintf(stderr, "%s failed\n", probe.c_str());
        std::exit(1);
    }
    return {double(std::stoll(text) - start) / 1e6, usage.ru_maxrss};
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 21;
    const std::string dir = PROBE_DIR;
    const std::string app = dir + "/startup-probe-app";
    const std::string bare = dir + "/startup-probe-bare";
    const std::string text = dir + "/startup-probe-text";

    for (int i = 0; i < 3; ++i) { // warm the page cache and fontconfig's cache
        runOnce(app);
        runOnce(bare);
        runOnce(text);
    }
    std::vector<double> appMs, bareMs, textMs;
    std::vector<long> appRss, bareRss, textRss;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which goes first, so drift on a shared machine hits both alike.
        const bool appFirst = i % 2 == 0;
        const Sample a1 = appFirst ? runOnce(app) : Sample{};
        const Sample b = runOnce(bare);
        const Sample t = runOnce(text);
        const Sample a = appFirst ? a1 : runOnce(app);
        appMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        textMs.push_back(t.ms);
        appRss.push_back(a.rssKb);
        bareRss.push_back(b.rssKb);
        textRss.push_back(t.rssKb);
    }
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform %s, %d pairs\n", platform ? platform : "(default)", pairs);
    std::printf("start-up to first paint, median: program %.1f ms, empty window %.1f ms, "
                "ratio %.3f\n",
                median(appMs), median(bareMs), median(appMs) / median(bareMs));
    std::printf("peak RSS, median: program %ld KiB, empty window %ld KiB, ratio %.3f\n",
                median(appRss), median(bareRss), double(median(appRss)) / double(median(bareRss)));
    std::printf("against an empty window with one label (%.1f ms, %ld KiB): time ratio %.3f, "
                "RSS ratio %.3f\n",
                median(textMs), median(textRss), median(appMs) / median(textMs),
                double(median(appRss)) / double(median(textRss)));
    return 0;
}
