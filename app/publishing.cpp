#include "app/publishing.h"

#include "kordavo_u/kordavo_u.h"
#include "publish/publisher.h"
#include "toolkit/core/wallclock.h"

#include <filesystem>

namespace app {

namespace {

class TBrokerPublishing final : public TPublishing {
public:
    TBrokerPublishing(publish::TPublishSettings settings, const std::filesystem::path& archive)
        : publisher_(std::move(settings), archive) {}
    TBrokerPublishing(publish::TPublishSettings settings, archive::TMemoryOutbox& memory)
        : publisher_(std::move(settings), memory) {}

    monitor::TBatchEvents& Events() override { return publisher_; }
    void OutboxChanged() override { publisher_.OutboxChanged(); }
    publish::TPublisher& Publisher() { return publisher_; }

private:
    publish::TPublisher publisher_;
};

}  // namespace

std::unique_ptr<TPublishing> StartPublishing(const toolkit::TIniFile& ini,
                                             std::optional<archive::TArchiveSettings>& archive,
                                             std::unique_ptr<archive::TMemoryOutbox>& memory) {
    auto settings = publish::ReadPublishSettings(ini, publish::HostName(), std::filesystem::current_path());
    if (!settings) return nullptr;
    // The ids of batches kept in memory go on from the wall clock's
    // milliseconds, which no earlier run's ids reached.
    if (!archive) memory = std::make_unique<archive::TMemoryOutbox>(settings->memoryQueue, toolkit::UtcMsNow());
    auto publishing = archive ? std::make_unique<TBrokerPublishing>(*settings, archive->path)
                              : std::make_unique<TBrokerPublishing>(*settings, *memory);
    publish::TPublisher& publisher = publishing->Publisher();
    publisher.Status(kordavo_u::theStatus);
    kordavo_u::theStatusListener = [p = &publisher](int32_t stage) {
        p->Status(stage);
        // The final stage's: the goodbye, and the link's last lines, end
        // before that stage's last line.
        if (stage == 4) p->Stop();
    };
    if (archive) archive->published = true;
    return publishing;
}

}  // namespace app
