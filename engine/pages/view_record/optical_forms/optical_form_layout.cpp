/*
 * Builds an optical form's Description from its key and table, adding the shared signature row
 * (three cells, gaps 60 and 20) and one fixed bold-headed PDF page.
 */
#include "pages/view_record/optical_forms/optical_form_layout.h"

namespace velmora {

using namespace signed_form;

Description opticalFormDescription(QString key, QString table) {
    Description d;
    d.key = std::move(key);
    d.table = std::move(table);
    d.signatureRow.cells = {Cell::PatientName, Cell::PatientSignature, Cell::Date};
    d.signatureRow.gaps = {60, 20};
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 1;
    d.pdfHeadingBold = true;
    return d;
}

} // namespace velmora
