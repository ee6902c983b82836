// The longest signed-form document (the three-page treatment consent) made from
// a signed row, against one bare QPdfWriter page with one line of text.
//   bench_form_pdf [rounds]
#include "app/utils/ui/signature_pad.h"
#include "bench/bench_support.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/record_forms.h"
#include "engine/pages/view_record/signed_form/signed_form_state.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace velmora;
using namespace velmora::bench;

namespace {

QByteArray barePage() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Poppins"));
    font.setPointSizeF(10);
    painter.setFont(font);
    painter.drawText(QPointF(60, 80), QStringLiteral("TREATMENT CONSENT FORM"));
    painter.end();
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    // The platform must be chosen before QApplication is constructed, so that widgets and painting
    // run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::load();
    // A missing argument gives 41 rounds. A number below 5, or text that atoi reads as 0, is
    // raised to 5.
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 41;

    // The stored texts of a signed row, as the load receives them.
    SignaturePad pad;
    QList<QPointF> stroke;
    // There are 101 points, x = 0, 2, …, 200, drawn as a sine wave of height ±30 around y = 50 and
    // starting 25 to the right.
    for (int x = 0; x <= 200; x += 2)
        stroke << QPointF(25 + x, 50 + 30 * std::sin(x / 15.0));
    pad.addStroke(stroke);
    const QString storedPatient = encodeSignatureText(pad.toPng());
    // Both signatures decode the same stored text, so each round decodes one image twice.
    const QString storedDentist = storedPatient;

    SignedFormState state(recordForm(QStringLiteral("InformedConsent")).describe(),
                          FormPatient{QStringLiteral("Andrea Villanueva"), QStringLiteral("a@b.co"), 1, 30});
    state.signDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
    state.isSigned = true;

    std::vector<double> form, bare;
    qint64 formBytes = 0, bareBytes = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        // Decoding both stored texts is inside the timed span, so the form time covers the whole
        // step from a loaded row to the PDF.
        state.patientSignature = decodeSignatureText(storedPatient);
        state.dentistSignature = decodeSignatureText(storedDentist);
        // Only the size from the last round is kept for printing.
        formBytes = state.buildPdf().size();
        form.push_back(t.nsecsElapsed() / 1e6);

        // The timer is restarted so the bare page's time leaves out the form's time.
        t.restart();
        bareBytes = barePage().size();
        bare.push_back(t.nsecsElapsed() / 1e6);
    }
    // Taking medians of the per-round times means a single slow round does not move the result.
    const double f = median(form), b = median(bare);
    std::printf("treatment consent, 3 pages: %.2f ms (%lld bytes)\n", f, static_cast<long long>(formBytes));
    std::printf("bare QPdfWriter page:       %.2f ms (%lld bytes)\n", b, static_cast<long long>(bareBytes));
    std::printf("ratio form / bare:          %.1f   (target: form under 100 ms)\n", f / b);
    return 0;
}
