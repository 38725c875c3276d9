/*
 * Shows the settings in tabs and writes them back together when OK is pressed. present() fills the
 * dialog's own widgets from the store and then calls each page's load; accept() takes a copy of
 * the settings through applyShortcut() and each page's apply, and saves it only if none objects. A
 * failure on the way appears in the label under the tabs and leaves the dialog open. addPage()
 * does not load the new page, so it has to come before the present() that is to fill it.
 */
#include "ui/PreferencesDialog.h"

#include "model/KeyChord.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <variant>

namespace wf {

namespace {

// Recording Ctrl+K, Ctrl+S gives "Ctrl+K", and a cleared field gives an empty string, which stands
// for no shortcut. The portable form does not vary with platform or language, so present() can
// read back what was stored.
QString portable(const QKeySequence& sequence)
{
    // Only the first combination counts: a global shortcut is one chord.
    return sequence.isEmpty() ? QString() : QKeySequence(sequence[0]).toString(QKeySequence::PortableText);
}

} // namespace

PreferencesDialog::PreferencesDialog(SettingsStore& settings, GlobalShortcut* shortcut, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_shortcut(shortcut), m_tabs(new QTabWidget(this)),
      m_shortcutEdit(new QKeySequenceEdit(this)),
      m_rememberFieldValues(
          new QCheckBox(QStringLiteral("Remember what I fill in as the next default"), this)),
      m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(QStringLiteral("Wrenfold Preferences"));

    auto* shortcutPage = new QWidget(m_tabs);
    auto* form = new QFormLayout(shortcutPage);
    m_shortcutEdit->setObjectName(QStringLiteral("pickerShortcut"));
    auto* reset = new QPushButton(QStringLiteral("Default"), shortcutPage);
    reset->setObjectName(QStringLiteral("pickerShortcutDefault"));
    // Only fills the field; the shortcut is neither registered nor stored until accept() runs.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_shortcutEdit->setKeySequence(QKeySequence::fromString(
            QString::fromLatin1(Settings::kDefaultPickerShortcut), QKeySequence::PortableText));
    });
    auto* row = new QHBoxLayout();
    row->addWidget(m_shortcutEdit, 1);
    row->addWidget(reset);
    form->addRow(QStringLiteral("Insert Snippet:"), row);
    auto* hint = new QLabel(QStringLiteral("Opens the snippet search in any application. Press the keys to "
                                           "record them; clear the field for no shortcut."),
                            shortcutPage);
    hint->setWordWrap(true);
    form->addRow(hint);
    m_tabs->addTab(shortcutPage, QStringLiteral("Shortcuts"));

    auto* snippetsPage = new QWidget(m_tabs);
    auto* snippetsLayout = new QVBoxLayout(snippetsPage);
    m_rememberFieldValues->setObjectName(QStringLiteral("rememberFieldValues"));
    snippetsLayout->addWidget(m_rememberFieldValues);
    auto* rememberHint =
        new QLabel(QStringLiteral("A snippet that asks for values offers the ones you filled in "
                                  "last time. Turning this off forgets them all."),
                   snippetsPage);
    rememberHint->setWordWrap(true);
    snippetsLayout->addWidget(rememberHint);
    auto* undoExpansion =
        new QCheckBox(QStringLiteral("Backspace right after an expansion undoes it"), snippetsPage);
    undoExpansion->setObjectName(QStringLiteral("undoExpansionWithBackspace"));
    snippetsLayout->addWidget(undoExpansion);
    // Registered as a page although it shares the Snippets tab, so the checkbox needs no member of
    // its own. Being first in the list, it is loaded and applied before the pages that addPage()
    // appends.
    m_pages.push_back(Page{[undoExpansion](const Settings& settings) {
                               undoExpansion->setChecked(settings.undoExpansionWithBackspace());
                           },
                           [undoExpansion](Settings& settings) -> std::optional<QString> {
                               // Written only when it differs, so an untouched box leaves the copy
                               // equal to the stored settings and accept() can tell that nothing
                               // changed.
                               if (undoExpansion->isChecked() != settings.undoExpansionWithBackspace()) {
                                   settings.setFlag(Settings::kUndoExpansionWithBackspace,
                                                    undoExpansion->isChecked());
                               }
                               return std::nullopt;
                           }});
    snippetsLayout->addStretch();
    m_tabs->addTab(snippetsPage, QStringLiteral("Snippets"));

    m_problem->setObjectName(QStringLiteral("preferencesProblem"));
    m_problem->setWordWrap(true);
    // Messages carry text from errors and the settings file's problem; without this Qt would guess
    // the format and might render markup in them.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    m_movedAsideSubscription = m_settings.fileMovedAside().subscribe([this] { tellFileMovedAside(); });
}

void PreferencesDialog::tellFileMovedAside()
{
    const auto& kept = m_settings.movedAsidePath();
    // Without a path there is no copy to tell the user about.
    if (!kept) {
        return;
    }
    const QFileInfo keptFile(QString::fromStdString(kept->string()));
    auto* notice =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Wrenfold"),
                        QStringLiteral("Your settings file could not be read."), QMessageBox::Ok, this);
    notice->setObjectName(QStringLiteral("settingsMovedAsideNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setTextFormat(Qt::PlainText);
    // Both values go into a single arg() call, so a "%2" within the file name is not taken for a
    // placeholder.
    notice->setInformativeText(
        QStringLiteral("Wrenfold kept it as \u201C%1\u201D in %2 and saved your new settings in its place.")
            .arg(keptFile.fileName(), QDir::toNativeSeparators(keptFile.absolutePath())));
    notice->show();
}

// Pages are applied in the order they were added, and a page whose apply returns a message keeps
// the later ones from being asked.
void PreferencesDialog::addPage(QWidget* page, const QString& title, Load load, Apply apply)
{
    m_tabs->addTab(page, title);
    m_pages.push_back(Page{std::move(load), std::move(apply)});
}

// Every call reloads the widgets from the store, so edits given up with Cancel are gone the next
// time the dialog is presented.
void PreferencesDialog::present()
{
    const Settings& settings = m_settings.settings();
    m_shortcutEdit->setKeySequence(QKeySequence::fromString(QString::fromStdString(settings.pickerShortcut()),
                                                            QKeySequence::PortableText));
    m_rememberFieldValues->setChecked(settings.rememberFieldValues());
    for (const Page& page : m_pages) {
        page.load(settings);
    }
    if (const auto& problem = m_settings.loadProblem()) {
        showProblem(
            QStringLiteral("Your settings file could not be read (%1), so the defaults are shown. "
                           "Pressing OK keeps that file as a copy beside it and saves these settings.")
                .arg(QString::fromStdString(*problem)));
    } else {
        m_problem->hide();
    }
    show();
    // show() does nothing for a dialog that is already open, perhaps behind other windows; these
    // two calls bring it forward.
    raise();
    activateWindow();
}

// Returns the reason when the combination is refused, and then leaves the passed settings
// untouched.
std::optional<QString> PreferencesDialog::applyShortcut(Settings& settings)
{
    const QString wanted = portable(m_shortcutEdit->keySequence());
    // An unchanged shortcut returns early and does not trouble the service with a combination it
    // was given before.
    if (wanted.toStdString() == settings.pickerShortcut()) {
        return std::nullopt;
    }
    if (m_shortcut != nullptr) {
        // The service is asked before the text is stored, so a combination it refuses never
        // reaches the settings.
        if (auto error = m_shortcut->setShortcut(wanted.toStdString())) {
            return QString::fromStdString(error->description);
        }
    } else if (!wanted.isEmpty()) {
        // Checked here where an input-method component, not this program, will watch for it.
        auto parsed = KeyChord::parse(wanted.toStdString());
        // Only the validity matters here: a string in the variant is the reason for refusal, and a
        // parsed chord is dropped. An empty field skips the check, as clearing the shortcut is
        // allowed.
        if (const auto* problem = std::get_if<std::string>(&parsed)) {
            return QString::fromStdString(*problem);
        }
    }
    settings.setText(Settings::kPickerShortcut, wanted.toStdString());
    return std::nullopt;
}

void PreferencesDialog::accept()
{
    // A copy, so that a page refusing halfway leaves the store's settings as they were.
    Settings settings = m_settings.settings();
    if (auto problem = applyShortcut(settings)) {
        showProblem(*problem);
        return;
    }
    if (m_rememberFieldValues->isChecked() != settings.rememberFieldValues()) {
        settings.setFlag(Settings::kRememberFieldValues, m_rememberFieldValues->isChecked());
    }
    for (const Page& page : m_pages) {
        if (auto problem = page.apply(settings)) {
            showProblem(*problem);
            return;
        }
    }
    // After a failed read the file is saved even if nothing was edited, as the message in
    // present() announces: OK on the untouched defaults still writes them. Otherwise equal
    // settings cause no write. This is worked out before the next line, which moves the settings
    // away.
    const bool unchanged = settings == m_settings.settings() && !m_settings.loadProblem();
    if (auto error = unchanged ? std::nullopt : m_settings.save(std::move(settings))) {
        showProblem(QString::fromStdString(error->description));
        return;
    }
    // Clears a message left by an earlier attempt that failed.
    m_problem->hide();
    QDialog::accept();
}

void PreferencesDialog::showProblem(const QString& message)
{
    m_problem->setText(message);
    m_problem->show();
}

} // namespace wf
