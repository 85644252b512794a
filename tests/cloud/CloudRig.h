#pragma once
// A private cloud database for one test: a SQLite store in a temporary folder behind an
// injecting container, installed as the program's cloud facility while the rig lives.

#include "platform/CloudService.h"
#include "platform/fake/InjectingCloudContainer.h"
#include "platform/fake/InjectingCloudService.h"
#include "platform/linux/SQLiteCloudContainer.h"

#include <memory>
#include <QTemporaryDir>

struct CloudRig {
    CloudRig()
        : cloud(std::make_shared<platform::InjectingCloudContainer>(
              std::make_shared<platform::SQLiteCloudContainer>(
                  platform::CloudService::appContainer(), dir.path() + "/cloud.sqlite"))),
          service(cloud) {
        platform::CloudService::install(&service);
    }
    ~CloudRig() { platform::CloudService::install(nullptr); }
    CloudRig(const CloudRig&) = delete;
    CloudRig& operator=(const CloudRig&) = delete;

    QTemporaryDir dir;
    std::shared_ptr<platform::InjectingCloudContainer> cloud;
    platform::InjectingCloudService service;
};
