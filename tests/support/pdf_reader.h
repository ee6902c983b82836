#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace velmora::test {

// A PDF file read back with poppler's tools (pdfinfo, pdftotext, pdffonts).
class PdfReader {
public:
    // Writes `bytes` to a temporary file that lives as long as the reader.
    explicit PdfReader(const QByteArray &bytes);
    explicit PdfReader(QString path);
    ~PdfReader();

    int pageCount() const;
    QSizeF pageSize() const;          // points, of the first page
    QString pageText(int page) const; // 1-based; lines joined with blanks collapsed
    QString text() const;             // every page
    QStringList fontNames() const;    // as pdffonts names them (subset prefix removed)
    QStringList fontTypes() const;    // their types ("CID TrueType", ...)
    struct Face {
        QString name; // as the document names it, with its subset tag ("ABCDEF+Poppins-Bold")
        bool subset;  // pdffonts's "sub": the name bears a subset tag
    };
    QList<Face> faces() const;
    // The text of each run of one font, as pdftohtml reads it.
    struct Run {
        int page;
        double size; // pixels at pdftohtml's 1.5 times the points
        bool bold;   // set in a bold face
        QString text;
    };
    QList<Run> runs() const;
    struct Word {
        int page;
        QRectF box; // points, from the page's top left
        QString text;
    };
    QList<Word> words() const; // every word with its box

    const QString &path() const { return _path; }

private:
    QString run(const QString &program, const QStringList &arguments) const;
    QString _path;
    bool _owned = false;
};

} // namespace velmora::test
