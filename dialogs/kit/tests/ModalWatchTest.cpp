// The watch and queue every window test answers its modal windows with.
#include "DialogTestSupport.h"
#include "ModalWatch.h"

#include <gtest/gtest-spi.h>

#include <new>

namespace mvd::test {
namespace {

class ModalWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // ModalDeadlineMs is shared by all tests; it is saved here so a test that shortens it
        // leaves the next test the usual deadline.
        saved = ModalDeadlineMs;
    }
    void TearDown() override { ModalDeadlineMs = saved; }
    int saved = 0;
};

TEST_F(ModalWatchTest, ADialogMadeWhereTheLastOneWasIsAnsweredAsANewOne)
{
    // Both dialogs in the same storage, as an allocator that hands a freed
    // block straight back makes them.
    alignas(QDialog) unsigned char storage[sizeof(QDialog)];
    // The queue's answers are used in order, the first dialog accepted and the second ended with
    // 7, and each answered dialog's title is recorded.
    TModalQueue<QDialog> queue({ [](QDialog& d) { d.accept(); }, [](QDialog& d) { d.done(7); } });

    auto* first = new (storage) QDialog;
    first->setWindowTitle(QStringLiteral("Eins"));
    const int firstResult = first->exec();
    first->~QDialog();
    auto* second = new (storage) QDialog;
    second->setWindowTitle(QStringLiteral("Zwei"));
    // The second dialog sits at the first one's address, yet it must still get the next answer.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    const int secondResult = second->exec();
    second->~QDialog();

    EXPECT_EQ(firstResult, QDialog::Accepted);
    EXPECT_EQ(secondResult, 7);
    // Done is true once every answer has been used.
    EXPECT_TRUE(queue.Done());
    EXPECT_EQ(queue.Titles, (std::vector<QString> { QStringLiteral("Eins"), QStringLiteral("Zwei") }));
}

TEST_F(ModalWatchTest, AnUnansweredDialogFailsWithItsTitleAndIsClosed)
{
    // A short deadline makes the unanswered dialog fail and close quickly.
    ModalDeadlineMs = 300;
    int result = -1;
    // Passes only if the block reports a non-fatal failure whose message contains the dialog's
    // title.
    EXPECT_NONFATAL_FAILURE(
        {
            QDialog lonely;
            lonely.setWindowTitle(QStringLiteral("Niemand antwortet"));
            result = lonely.exec();
        },
        "Niemand antwortet");
    // Closed by the watch, the dialog's exec returns Rejected.
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(ModalWatchTest, AQueueWaitingForADialogThatNeverCameIsNotDone)
{
    // Two answers but only one dialog, so the second answer stays unused.
    TModalQueue<QDialog> waiting({ [](QDialog& d) { d.accept(); }, [](QDialog& d) { d.accept(); } });
    QDialog only;
    only.setWindowTitle(QStringLiteral("Nur einer"));
    EXPECT_EQ(only.exec(), QDialog::Accepted);
    EXPECT_FALSE(waiting.Done());
    EXPECT_EQ(waiting.Titles, std::vector<QString> { QStringLiteral("Nur einer") });
}

} // namespace
} // namespace mvd::test
