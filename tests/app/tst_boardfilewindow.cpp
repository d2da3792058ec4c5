// Save and restore from the window against the virtual board: the file
// dialogs, the reviewed table and the report, with only the differences on
// the wire and the report as the only box.
#include "device/boardfile.h"
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/modalanswerer.h"
#include "ui/mainwindow.h"
#include "ui/restoredialog.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString password()
{
    return QStringLiteral("31337");
}

QAction *fileAction(MainWindow &window, const QString &start)
{
    for (QAction *menu : window.menuBar()->actions())
        if (menu->menu() != nullptr)
            for (QAction *action : menu->menu()->actions())
                if (action->text().startsWith(start))
                    return action;
    return nullptr;
}

// Answers every modal of a save or restore: the login, the file dialog
// (with `path`), the review (Restore), and the message boxes, whose texts
// it keeps.
struct Answers
{
    QString path;
    QStringList boxes;
    int reviews = 0;

    void answer(QWidget *modal)
    {
        if (auto *login = qobject_cast<QInputDialog *>(modal)) {
            login->setTextValue(password());
            login->accept();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // selectFile leaves the name field alone while it has the focus,
            // and the dialog then takes the folder for the file: type the
            // path into the field, as a user would.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name != nullptr)
                name->setText(path);
            else
                files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *review = qobject_cast<RestoreDialog *>(modal)) {
            ++reviews;
            review->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            box->done(0);
        } else {
            modal->close();
        }
    }
};

} // namespace

class tst_BoardFileWindow : public QObject
{
    Q_OBJECT
private slots:
    void saveThenRestoreFromTheWindow()
    {
        QTemporaryDir dir;
        Rig rig;
        QVERIFY(rig.start());
        MainWindow window(
            &rig.master,
            QCryptographicHash::hash(password().toUtf8(), QCryptographicHash::Sha256).toHex());
        window.show();
        Answers answers;
        answers.path = dir.filePath("board.json");
        ModalAnswerer answerer([&answers](QWidget *modal) { answers.answer(modal); }, false);
        window.loginAdmin();
        window.connectBoard();

        fileAction(window, "Save board to file")->trigger();
        QCOMPARE(answers.boxes.size(), 1);
        QVERIFY2(answers.boxes.at(0).contains("saved to"), qPrintable(answers.boxes.at(0)));
        QFile saved(answers.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(saved.readAll()).object();
        QJsonArray values = root.value("values").toArray();
        for (int i = 0; i < values.size(); ++i) {
            QJsonObject v = values.at(i).toObject();
            if (v.value("name").toString() == QLatin1String("periods")) {
                v.insert("raw", 64);
                values.replace(i, v);
            }
        }
        root.insert("values", values);
        answers.path = dir.filePath("edited.json");
        QFile edited(answers.path);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write(QJsonDocument(root).toJson());
        edited.close();

        fileAction(window, "Restore from file")->trigger();
        QCOMPARE(answers.reviews, 1);
        // The report alone, no other box.
        QCOMPARE(answers.boxes.size(), 2);
        QVERIFY2(answers.boxes.at(1).contains("Written and verified: periods"),
                 qPrintable(answers.boxes.at(1)));
        QCOMPARE(rig.boardWrites(904), (QList<QList<int>>{{1, 1800, 1800, 0, 64}}));
        QVERIFY(window.isEnabled());
        window.disconnectBoard();
    }
};

QTEST_MAIN(tst_BoardFileWindow)
#include "tst_boardfilewindow.moc"
