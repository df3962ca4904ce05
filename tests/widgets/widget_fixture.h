#pragma once
// The bench's query on a real embedded database with a few rows, a data
// source on it and answers for the controls' message boxes.

#include "engine_fixture.h"
#include "numeric/format_settings.h"
#include "widgets/data_source.h"
#include "widgets/prompts.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable failures: GoogleTest prints QStringList through this too.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace widgets_testing {

class WidgetTest : public testing_db::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        numeric::defaultFormatSettings() = numeric::FormatSettings{};
        source.setDataSet(&query);
    }

    void TearDown() override
    {
        source.setDataSet(nullptr);
        EngineTest::TearDown();
    }

    // Rows 1..3 in key order; the values differ in text order and value order.
    void openWithRows()
    {
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1, ITEMTEST2, ITEMDECIMAL8, ITEMNUMERIC8, ITEMDECIMAL4,"
             " ITEMNUMERIC4, ITEMSNAME) VALUES (1, 1.5, 2.25, 100, 1.5, 10.25, 1, 'alpha')");
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1, ITEMDECIMAL8, ITEMNUMERIC8, ITEMDECIMAL4, ITEMSNAME)"
             " VALUES (2, 1234.5, 9.5, 0.000000000000001, 3, 'xBRAVOx')");
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1, ITEMDECIMAL8, ITEMSNAME)"
             " VALUES (3, -7, -1, 'charlie')");
        openQuery();
    }

    widgets::DataSource source;
    QStringList errors;
    widgets::ErrorHook recordError = [this](const QString& message) { errors << message; };
    // As a real error box does: records the message, takes the focus into a
    // window of its own and gives it back to `window` when closed.
    widgets::ErrorHook errorBoxTakingFocus(QWidget& window)
    {
        return [this, &window](const QString& message) {
            errors << message;
            QWidget box;
            box.show();
            QApplication::setActiveWindow(&box);
            QApplication::setActiveWindow(&window);
        };
    }
};

}  // namespace widgets_testing
