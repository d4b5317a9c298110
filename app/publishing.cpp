#include "app/publishing.h"

#include "kordavo_u/kordavo_u.h"
#include "publish/publisher.h"

#include <filesystem>

namespace app {

namespace {

class TBrokerPublishing final : public TPublishing {
public:
    TBrokerPublishing(publish::TPublishSettings settings, const std::filesystem::path& archive)
        : publisher_(std::move(settings), archive) {}

    monitor::TBatchEvents& Events() override { return publisher_; }
    archive::TRecordSink& Memory() override { return *publisher_.Memory(); }
    void OutboxChanged() override { publisher_.OutboxChanged(); }
    publish::TPublisher& Publisher() { return publisher_; }

private:
    publish::TPublisher publisher_;
};

}  // namespace

std::unique_ptr<TPublishing> StartPublishing(const toolkit::TIniFile& ini,
                                             std::optional<archive::TArchiveSettings>& archive) {
    auto settings = publish::ReadPublishSettings(ini, publish::HostName(), std::filesystem::current_path());
    if (!settings) return nullptr;
    auto publishing = std::make_unique<TBrokerPublishing>(*settings, archive ? archive->path : std::filesystem::path());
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
