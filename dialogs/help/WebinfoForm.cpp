/*
 * Shows the installed version, the newest available version and the news of up to four versions.
 * LoadNews checks the configuration and runs QueryNews on a pool thread with a copy of the
 * connection. The result is handed back to the GUI thread, where ShowNews fills the status line,
 * the available version and one tab per version as a bulleted list. The website button appears
 * only for an http or https address with a host.
 */
#include "WebinfoForm.h"

#include "Hooks.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

namespace mvd {

QString CheckedWebAddress(const QString& address)
{
    // Parses strictly. An invalid address, a missing host or any other scheme gives an empty
    // string, which hides BitBtn1 and makes BitBtn1Click do nothing.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url.toString();
}

TwebinfoForm::TwebinfoForm(const QString& installedVersion, const TNewsConnection& connection, const QString& website,
    QWidget* parent)
    : TMvdDialog(parent)
    , m_connection(connection)
    , m_website(CheckedWebAddress(website))
{
    setObjectName(QStringLiteral("webinfoForm"));
    setWindowTitle(QStringLiteral("Web Info"));
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto* versions = new QHBoxLayout;
    versions->addWidget(label("Label1", QStringLiteral("Derzeit installierte Version:")));
    Linstalliert = label("Linstalliert", installedVersion);
    versions->addWidget(Linstalliert);
    versions->addSpacing(24);
    versions->addWidget(label("Label2", QStringLiteral("Verf\u00fcgbare Version:")));
    Lverfuegbar = label("Lverfuegbar", QString());
    versions->addWidget(Lverfuegbar);
    versions->addStretch(1);
    Body()->addLayout(versions);

    Lstatus = label("Lstatus", QString());
    Lstatus->setWordWrap(true);
    Lstatus->setTextFormat(Qt::PlainText);
    Body()->addWidget(Lstatus);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Four tabs, one for each page a result can hold; a tab without a page stays empty.
    const char* const captions[4] = { "Aktuell", "Vorige 1", "Vorige 2", "Vorige 3" };
    for (int i = 0; i < 4; ++i) {
        auto* page = new QTextEdit(this);
        page->setObjectName(QStringLiteral("RichEdit%1").arg(i + 1));
        page->setReadOnly(true);
        page->setAcceptRichText(false);
        Pages[static_cast<size_t>(i)] = page;
        PageControl1->addTab(page, QString::fromLatin1(captions[i]));
    }
    PageControl1->setMinimumSize(560, 260);
    Body()->addWidget(PageControl1, 1);

    Body()->addWidget(label("Label3", QStringLiteral("So installieren Sie eine neue Version:")));
    Body()->addWidget(label("Label4",
        QStringLiteral("1. Laden Sie das Installationsarchiv der neuen Version herunter (Melvard-Webseite).")));
    Body()->addWidget(label("Label5",
        QStringLiteral("2. Installieren Sie es wie das bisherige; Ihre Einstellungen und Werke bleiben erhalten.")));

    BitBtn1 = new QPushButton(QStringLiteral("Zur Melvard-Webseite wechseln"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(!m_website.isEmpty());
    ButtonRow()->insertWidget(0, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TwebinfoForm::LoadNews()
{
    for (QTextEdit* page : Pages)
        page->clear();
    Lverfuegbar->clear();
    if (const QString problem = NewsConfigurationProblem(m_connection); !problem.isEmpty()) {
        TNewsResult result;
        result.Reason = problem;
        ShowNews(result);
        return;
    }
    Lstatus->setText(QStringLiteral("Verbindung wird aufgebaut \u2026"));
    m_waiting = true;
    // The QPointer lets a result that arrives after the dialog is destroyed be dropped. The worker
    // gets its own copy of the connection and never touches the dialog's members.
    QPointer<TwebinfoForm> self(this);
    const TNewsConnection connection = m_connection;
    QThreadPool::globalInstance()->start([self, connection] {
        TNewsResult result = QueryNews(connection);
        // Queued on the application object, the lambda runs in the GUI thread, where the widgets
        // may be changed.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, result = std::move(result)] {
                    if (self)
                        self->ShowNews(result);
                },
                Qt::QueuedConnection);
    });
}

void TwebinfoForm::ShowNews(const TNewsResult& result)
{
    // The waiting state ends whatever the outcome.
    m_waiting = false;
    switch (result.State) {
    case TNewsResult::NotConfigured:
        Lstatus->setText(QStringLiteral("Versionsinformationen sind nicht eingerichtet.\n") + result.Reason);
        return;
    case TNewsResult::Failed:
        Lstatus->setText(QStringLiteral("Versionsinformationen nicht erreichbar:\n") + result.Reason);
        return;
    case TNewsResult::Empty:
        Lstatus->setText(QStringLiteral("Keine Versionsinformationen vorhanden."));
        return;
    case TNewsResult::Read:
        break;
    }
    Lstatus->clear();
    // The available version is shown as 2.00. followed by the number read. Example: 57 shows as
    // 2.00.57.
    Lverfuegbar->setText(QStringLiteral("2.00.") + QString::number(result.Available));
    for (size_t i = 0; i < Pages.size(); ++i) {
        QTextEdit* page = Pages[i];
        page->clear();
        if (i >= result.Pages.size())
            continue;
        QTextCursor cursor(page->document());
        QTextBlockFormat heading;
        heading.setTextIndent(10);
        QTextCharFormat headingText;
        headingText.setFontWeight(QFont::Bold);
        headingText.setForeground(QColor(Qt::blue));
        cursor.setBlockFormat(heading);
        cursor.setCharFormat(headingText);
        cursor.insertText(QStringLiteral("Version: 2.00.") + QString::number(result.Pages[i].Version));
        QTextCharFormat entryText;
        entryText.setForeground(QColor(Qt::black));
        QTextListFormat bullets;
        bullets.setStyle(QTextListFormat::ListDisc);
        QTextBlockFormat entry;
        entry.setLeftMargin(20);
        // The first entry line creates the bullet list and later lines join it; a version without
        // entries shows only its heading.
        QTextList* list = nullptr;
        for (const QString& line : result.Pages[i].Entries) {
            cursor.insertBlock(entry, entryText);
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(bullets);
            // Rows are shown as they stand, never read as markup.
            cursor.insertText(line, entryText);
        }
    }
}

void TwebinfoForm::BitBtn1Click()
{
    if (!m_website.isEmpty())
        MainWindowHooks().OpenWebAddress(m_website.toStdString());
}

} // namespace mvd
