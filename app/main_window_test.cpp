/*
 * Builds a Qt Test program whose one test slot passes.
 */
#include <QTest>

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void Placeholder() { QVERIFY(true); }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
