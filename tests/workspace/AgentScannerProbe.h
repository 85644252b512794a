#pragma once
// Lets tests set what the workspace scanner has published, slow or replace its detail
// gathering, and count the refreshes it started.

#include "workspace/AgentScanner.h"

struct AgentScannerProbe {
    using Gatherer = AgentScanner::DetailGatherer;

    static void setGatherer(AgentScanner& s, Gatherer gather) {
        s.detailGatherer_ = std::move(gather);
    }
    static QDateTime lastRepoRefresh(const AgentScanner& s) { return s.lastRepoRefresh_; }
    // Repository refreshes started (and empty-handed ticks), and detail refreshes started.
    static quint64 repoGeneration(const AgentScanner& s) { return s.repoGeneration_; }
    static quint64 detailRefreshes(const AgentScanner& s) { return s.detailGeneration_; }
    // The repository refresh whose lists are published now.
    static quint64 repoPublished(const AgentScanner& s) { return s.repoPublished_; }

    static void setRepos(AgentScanner& s, std::vector<WorktreeGit::RepoStatus> repos) {
        s.repos_ = std::move(repos);
    }
    static void setDevServers(AgentScanner& s, std::vector<DevServer> servers) {
        s.devServers_ = std::move(servers);
    }
    static void setWorktreeDetails(AgentScanner& s, std::map<QString, WorktreeDetail> details) {
        s.worktreeDetails_ = std::move(details);
    }
    static void setAddresses(AgentScanner& s, std::map<QString, QString> addresses) {
        s.addresses_ = std::move(addresses);
    }
    static void setHttpsLinks(AgentScanner& s, std::map<int, QString> links) {
        s.httpsLinks_ = std::move(links);
    }
    static void setCheckoutDirty(AgentScanner& s, std::map<CheckoutKey, int> dirty) {
        s.checkoutDirty_ = std::move(dirty);
    }
    static void setDevScanDone(AgentScanner& s) { s.devScanDone_ = true; }
    static void setBackgroundServices(AgentScanner& s, std::vector<BackgroundService> services) {
        s.backgroundServices_ = std::move(services);
    }
};
