// Every rewrite of a configuration file by the window: a file that cannot
// be read is never replaced, and the refusal is logged once.
#include "tests/ui/formfixture.h"

#include "ui/coefficients.h"

#include <algorithm>
#include <functional>

using namespace kordavo_u;
namespace fs = std::filesystem;

namespace {

TEST_F(Form1, FilesThatCannotBeReadAreNeverRewritten) {
    struct Case {
        const char* name;
        std::string file;
        std::function<void(std::unique_ptr<ui::TForm1>&)> write;
    };
    const Case cases[] = {
        {"position at shutdown", ConfigFile().string(), [](auto& form) { form.reset(); }},
        {"sliders on Save", ConfigFile().string(),
         [](auto& form) {
             form->LevelClick(form->Level);  // the panel opens
             form->LevelClick(form->Level);  // "Save"
         }},
        {"coefficients on release", (work / "settings.ini").string(),
         [](auto& form) { form->Coefficients().UpDownMouseUp(form->Coefficients().LEVELUPDOWN[1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateLog();
        // A link that leads to itself cannot be read, not even by root.
        fs::create_symlink(fs::path(c.file).filename(), c.file);
        auto form = MakeForm();
        c.write(form);
        const auto messages = LogMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "# Cannot write " + c.file), 1);
        EXPECT_TRUE(fs::is_symlink(c.file));
        form.reset();
        fs::remove(c.file);
    }
}

}  // namespace
