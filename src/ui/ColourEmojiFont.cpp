/*
 * Builds copies of the default sans-serif family's faces whose character maps leave out the code
 * points the colour emoji font covers. With those copies first in the application font's families,
 * Qt takes such pictographs from the colour font. prepare asks fontconfig for the colour font's
 * character set and the family's normal-width faces. It then either reuses cut faces named by an
 * index in the cache folder, or cuts each face with withoutCodePoints and writes the cuts there. A
 * cut rewrites the cmap and name tables, appends them to the file and repoints their directory
 * entries. install registers the faces only when the application font already resolves to the
 * family they were cut from.
 */
#include "ui/ColourEmojiFont.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSaveFile>

#include <fontconfig/fontconfig.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quelm {

namespace {

// Code points below this are never dropped, whatever the colour font covers; see isPictograph.
constexpr char32_t kFirstPictograph = 0x2300;

// One table-directory entry. offset and length are byte positions in the whole file, read from the
// entry's bytes 8 and 12; record lets replaceTable rewrite those two fields.
struct Table {
    quint32 offset = 0;
    quint32 length = 0;
    qsizetype record = 0; // where its entry in the table directory starts
};

// A format 12 sequential group: the code points first to last map to consecutive glyphs, starting
// at glyph.
struct Group {
    char32_t first;
    char32_t last;
    quint32 glyph;
};

// Big-endian reads of a font's bytes; the callers check the range with has() first.
class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data) {}
    // The sum is taken in 64 bits, so an offset and a length read as 32-bit values add without
    // wrapping.
    bool has(quint64 at, quint64 size) const { return at + size <= quint64(m_data.size()); }
    quint16 u16(quint64 at) const {
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + at;
        return quint16(p[0] << 8 | p[1]);
    }
    quint32 u32(quint64 at) const { return quint32(u16(at)) << 16 | u16(at + 2); }

private:
    const QByteArray& m_data;
};

// High byte first, as every field of a font table is stored.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v >> 16));
    put16(out, quint16(v & 0xFFFF));
}

// Overwrites four bytes in place, big-endian; used to repoint a directory entry after its table
// has moved.
void set32(QByteArray& out, qsizetype at, quint32 v) {
    out[at] = char(v >> 24);
    out[at + 1] = char((v >> 16) & 0xFF);
    out[at + 2] = char((v >> 8) & 0xFF);
    out[at + 3] = char(v & 0xFF);
}

// Reads the 12-byte header, whose table count is at byte 4, then the 16-byte records of tag,
// checksum, offset and length. It returns nothing, rather than skipping, on another version, a
// truncated directory or a table reaching past the end.
std::optional<std::map<QByteArray, Table>> tables(const QByteArray& font) {
    const Reader r(font);
    if (!r.has(0, 12)) {
        return std::nullopt;
    }
    const quint32 version = r.u32(0);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */) {
        return std::nullopt;
    }
    const quint16 count = r.u16(4);
    std::map<QByteArray, Table> found;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 12 + 16 * qsizetype(i);
        if (!r.has(at, 16)) {
            return std::nullopt;
        }
        const Table t{r.u32(at + 8), r.u32(at + 12), at};
        if (!r.has(t.offset, t.length)) {
            return std::nullopt;
        }
        // Keyed by the four-byte tag; a tag that appears twice keeps its last entry.
        found[font.mid(at, 4)] = t;
    }
    return found;
}

// The full Unicode map (format 12) and the variation sequences (format 14, kept as they are).
bool readCharacterMap(const QByteArray& font, const Table& cmap, std::vector<Group>& groups,
                      QByteArray& variations) {
    const Reader r(font);
    if (cmap.length < 4) {
        return false;
    }
    // The cmap header is a version and a count of 8-byte records (platform, encoding, subtable
    // offset from the start of the cmap).
    const quint16 count = r.u16(cmap.offset + 2);
    bool full = false;
    for (quint16 i = 0; i < count; ++i) {
        const quint64 record = cmap.offset + 4 + 8 * quint64(i);
        if (!r.has(record, 8)) {
            return false;
        }
        const quint16 platform = r.u16(record);
        const quint16 encoding = r.u16(record + 2);
        const quint64 at = cmap.offset + r.u32(record + 4);
        if (!r.has(at, 2)) {
            return false;
        }
        const quint16 format = r.u16(at);
        // Only the first format 12 subtable for Windows full Unicode (3, 10), or for a Unicode
        // platform encoding of 4 or more, is read; full makes later ones be ignored.
        if (format == 12 && !full &&
            ((platform == 3 && encoding == 10) || (platform == 0 && encoding >= 4))) {
            if (!r.has(at, 16)) {
                return false;
            }
            // A format 12 subtable has format, reserved, byte length and language, then the group
            // count at byte 12 and 12 bytes per group.
            const quint32 n = r.u32(at + 12);
            if (!r.has(at + 16, quint64(n) * 12)) {
                return false;
            }
            for (quint32 g = 0; g < n; ++g) {
                const quint64 p = at + 16 + 12 * quint64(g);
                const Group group{r.u32(p), r.u32(p + 4), r.u32(p + 8)};
                // A group out of order or past Unicode is a broken map.
                if (group.first > group.last || group.last > 0x10FFFF) {
                    return false;
                }
                groups.push_back(group);
            }
            full = true;
        } else if (format == 14 && platform == 0 && encoding == 5 && variations.isEmpty()) {
            if (!r.has(at, 6) || !r.has(at, r.u32(at + 2))) {
                return false;
            }
            variations = font.mid(qsizetype(at), qsizetype(r.u32(at + 2)));
        }
    }
    // Without a full map the face is not cut; a variations table alone is not enough.
    return full;
}

// Builds a new cmap with at most two subtables: the copied variations, and one Windows (3, 10)
// format 12 map of the groups without the dropped code points.
QByteArray characterMap(const std::vector<Group>& groups, const QByteArray& variations,
                        const std::function<bool(char32_t)>& drop) {
    std::vector<Group> kept;
    for (const Group& g : groups) {
        // Each group split into its runs of code points that stay.
        char32_t c = g.first;
        while (c <= g.last) {
            if (drop(c)) {
                ++c;
                continue;
            }
            char32_t end = c;
            while (end < g.last && !drop(end + 1)) {
                ++end;
            }
            kept.push_back({c, end, g.glyph + (c - g.first)});
            c = end + 1;
        }
    }
    QByteArray table;
    const quint16 subtables = variations.isEmpty() ? 1 : 2;
    put16(table, 0);
    put16(table, subtables);
    // With variations, the header is 4 + 2 × 8 = 20 bytes, so the format 14 data starts at 20 and
    // the format 12 map at 20 plus its size; without them, the map starts at 12.
    const quint32 headerSize = 4 + 8 * subtables;
    // Records in platform and encoding order: the variation sequences (0, 5) first.
    if (!variations.isEmpty()) {
        put16(table, 0);
        put16(table, 5);
        put32(table, headerSize);
    }
    put16(table, 3);
    put16(table, 10);
    put32(table, headerSize + quint32(variations.size()));
    table.append(variations);
    put16(table, 12);
    put16(table, 0);
    // A 16-byte header plus 12 bytes per kept group; language 0 follows.
    put32(table, 16 + 12 * quint32(kept.size()));
    put32(table, 0);
    put32(table, quint32(kept.size()));
    for (const Group& g : kept) {
        put32(table, g.first);
        put32(table, g.last);
        put32(table, g.glyph);
    }
    return table;
}

// The names, for Windows Unicode in US English only, with the family's names replaced.
QByteArray names(const QByteArray& font, const Table& name) {
    const Reader r(font);
    std::map<quint16, QString> strings;
    if (name.length >= 6) {
        const quint16 count = r.u16(name.offset + 2);
        const quint64 storage = name.offset + r.u16(name.offset + 4);
        for (quint16 i = 0; i < count; ++i) {
            const quint64 record = name.offset + 6 + 12 * quint64(i);
            if (!r.has(record, 12)) {
                break;
            }
            const quint16 length = r.u16(record + 8);
            const quint64 at = storage + r.u16(record + 10);
            // Each string kept is UTF-16, two bytes per unit, and is keyed by its name ID; a later
            // record with the same ID replaces an earlier one.
            if (r.u16(record) != 3 || r.u16(record + 2) != 1 || r.u16(record + 4) != 0x409 ||
                !r.has(at, length)) {
                continue;
            }
            QString text(length / 2, Qt::Uninitialized);
            for (int c = 0; c < length / 2; ++c) {
                text[c] = QChar(r.u16(at + 2 * quint64(c)));
            }
            strings[r.u16(record + 6)] = text;
        }
    }
    // Name IDs 1 to 4 and 6 (family, subfamily, unique ID, full name, PostScript name) are set for
    // the new family, keeping the style from ID 2, else Regular. For style "Bold", IDs 3 and 6
    // read "quelmInterface-Bold" and ID 4 reads "quelm Interface Bold".
    const QString family = ColourEmojiFont::family();
    const QString style = strings.count(2) ? strings[2] : QStringLiteral("Regular");
    QString postScript = family + QLatin1Char('-') + style;
    postScript.remove(QLatin1Char(' '));
    strings[1] = family;
    strings[2] = style;
    strings[3] = postScript;
    strings[4] = family + QLatin1Char(' ') + style;
    strings[6] = postScript;
    // IDs 16 and 21 (typographic and WWS family) take the new family too, but only when the face
    // has them, so that no family name left in the face is the old one.
    for (const quint16 id : {quint16(16), quint16(21)}) {
        if (strings.count(id)) {
            strings[id] = family;
        }
    }
    QByteArray storage;
    QByteArray table;
    put16(table, 0);
    put16(table, quint16(strings.size()));
    // Storage follows the 6-byte header and the 12-byte records. std::map gives the records in
    // ascending ID order, and each string's offset counts from the start of storage.
    put16(table, quint16(6 + 12 * strings.size()));
    for (const auto& [id, text] : strings) {
        put16(table, 3);
        put16(table, 1);
        put16(table, 0x409);
        put16(table, id);
        put16(table, quint16(text.size() * 2));
        put16(table, quint16(storage.size()));
        for (const QChar c : text) {
            put16(storage, c.unicode());
        }
    }
    return table + storage;
}

// Appends the table at the end of the font, four-byte aligned, and points its entry there.
void replaceTable(QByteArray& font, const Table& table, const QByteArray& contents) {
    // The padding goes before the table, so that its new offset is a multiple of four. The old
    // table's bytes stay in the file, no longer pointed to.
    while (font.size() % 4 != 0) {
        font.append('\0');
    }
    set32(font, table.record + 8, quint32(font.size()));
    set32(font, table.record + 12, quint32(contents.size()));
    font.append(contents);
}

// Raised whenever the faces are cut differently, so that a cache of the old cut is not used.
constexpr int kCacheFormat = 1;
// The index file's name in the cache folder; the faces beside it end in .ttf.
constexpr QLatin1String kCacheIndex("faces");

// What the cut faces depend on: each font file's path, size and time of change.
QByteArray cacheKey(const QString& interfaceFamily, const QString& colourFile, const QStringList& faceFiles) {
    // A format line, the family line, then one tab-separated line per file, the colour font first.
    // A missing file counts with time 0, so its return changes the key.
    QByteArray key = "format " + QByteArray::number(kCacheFormat) + '\n' + interfaceFamily.toUtf8() + '\n';
    QStringList sources = faceFiles;
    sources.prepend(colourFile);
    for (const QString& path : std::as_const(sources)) {
        const QFileInfo info(path);
        key += path.toUtf8() + '\t' + QByteArray::number(info.size()) + '\t' +
               QByteArray::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0) + '\n';
    }
    return key;
}

// The index holds the key and then the name of each face kept. Empty unless its key is `key`
// and every face is there.
QStringList cachedFaces(const QString& folder, const QByteArray& key) {
    QFile index(folder + QLatin1Char('/') + kCacheIndex);
    if (!index.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray contents = index.readAll();
    // An index that holds just the key names no faces and counts as a miss.
    if (!contents.startsWith(key) || contents.size() == key.size()) {
        return {};
    }
    QStringList files;
    for (const QByteArray& name : contents.mid(key.size()).split('\n')) {
        if (name.isEmpty()) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(name);
        // A name with a slash, or a face whose file is gone, makes the whole cache a miss, so that
        // prepare cuts all faces again rather than installing some of them.
        if (name.contains('/') || !QFileInfo(path).isFile()) {
            return {};
        }
        files.append(path);
    }
    return files;
}

// Writes the faces and then the index that names them; the paths written, or none on failure.
// Each set of faces has names of its own: writing one never changes a file that another program,
// started before the font files changed, has registered.
QStringList keepFaces(const QString& folder, const QByteArray& key, const QList<QByteArray>& faces) {
    if (!QDir().mkpath(folder)) {
        return {};
    }
    // The stem is the first 16 hex digits of the key's SHA-1. The faces of one key are stem-0.ttf,
    // stem-1.ttf and so on, and a different key gets other names.
    const QString stem =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    QByteArray contents = key;
    QStringList files;
    for (qsizetype i = 0; i < faces.size(); ++i) {
        const QString name = QStringLiteral("%1-%2.ttf").arg(stem).arg(i);
        QSaveFile out(folder + QLatin1Char('/') + name);
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // any earlier file of that name whole. The failure of any face means no index is written.
        if (!out.open(QIODevice::WriteOnly) || out.write(faces[i]) != faces[i].size() || !out.commit()) {
            return {};
        }
        files.append(out.fileName());
        contents += name.toUtf8() + '\n';
    }
    // Written last, so that the index never names a face that is not yet on disk.
    QSaveFile index(folder + QLatin1Char('/') + kCacheIndex);
    if (!index.open(QIODevice::WriteOnly) || index.write(contents) != contents.size() || !index.commit()) {
        return {};
    }
    // The faces of earlier font files go; they are cut again should those files come back.
    const QDir dir(folder);
    // Every .ttf not starting with the current stem is removed, the faces of earlier keys
    // included.
    for (const QString& old : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        if (!old.startsWith(stem)) {
            QFile::remove(dir.filePath(old));
        }
    }
    return files;
}

} // namespace

QString ColourEmojiFont::family() {
    return QStringLiteral("quelm Interface");
}

QString ColourEmojiFont::colourFamily() {
    return QStringLiteral("Noto Color Emoji");
}

// Only code points from kFirstPictograph up can be dropped; anything below it stays in the
// interface faces, even where the colour font covers it.
bool ColourEmojiFont::isPictograph(char32_t codePoint) {
    return codePoint >= kFirstPictograph;
}

// Returns empty when the face has no cmap, no name or no format 12 map, and prepare then skips it.
// Otherwise the result is the original bytes with two tables appended and repointed.
QByteArray ColourEmojiFont::withoutCodePoints(const QByteArray& face,
                                              const std::function<bool(char32_t)>& drop) {
    const auto found = tables(face);
    if (!found || !found->count("cmap") || !found->count("name")) {
        return {};
    }
    std::vector<Group> groups;
    QByteArray variations;
    if (!readCharacterMap(face, found->at("cmap"), groups, variations)) {
        return {};
    }
    QByteArray cut = face;
    replaceTable(cut, found->at("cmap"), characterMap(groups, variations, drop));
    // Both tables are read from face, the bytes whose offsets found describes; replaceTable
    // changes only cut.
    replaceTable(cut, found->at("name"), names(face, found->at("name")));
    return cut;
}

ColourEmojiFont::Faces ColourEmojiFont::prepare(const QString& cacheFolder) {
    Faces result;
    // Without fontconfig, the colour font or its character set, the result is empty and install
    // declines it.
    if (!FcInit()) {
        return result;
    }
    // The colour font's pictographs.
    const QByteArray colourName = colourFamily().toUtf8();
    FcPattern* colourPattern = FcPatternCreate();
    FcPatternAddString(colourPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(colourName.constData()));
    FcObjectSet* charsetOnly = FcObjectSetBuild(FC_CHARSET, FC_FILE, nullptr);
    // Only the first font listed for the colour family gives the character set and the file.
    FcFontSet* colour = FcFontList(nullptr, colourPattern, charsetOnly);
    FcObjectSetDestroy(charsetOnly);
    FcPatternDestroy(colourPattern);
    FcCharSet* pictographs = nullptr;
    QString colourFile;
    if (colour && colour->nfont > 0) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(colour->fonts[0], FC_CHARSET, 0, &charset) == FcResultMatch) {
            // Copied because the charset belongs to the font set destroyed below; drop uses the
            // copy until the end of prepare.
            pictographs = FcCharSetCopy(charset);
        }
        FcChar8* file = nullptr;
        if (FcPatternGetString(colour->fonts[0], FC_FILE, 0, &file) == FcResultMatch) {
            colourFile = QString::fromUtf8(reinterpret_cast<const char*>(file));
        }
    }
    if (colour) {
        FcFontSetDestroy(colour);
    }
    if (!pictographs) {
        return result;
    }
    const auto drop = [pictographs](char32_t c) {
        return isPictograph(c) && FcCharSetHasChar(pictographs, c);
    };

    // The default sans-serif family and its faces of normal width.
    FcPattern* sans = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    // "sans-serif" is resolved with the configuration's and the default substitutions; only the
    // matched family's name is kept.
    FcConfigSubstitute(nullptr, sans, FcMatchPattern);
    FcDefaultSubstitute(sans);
    FcResult matched = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, sans, &matched);
    FcPatternDestroy(sans);
    FcChar8* familyName = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &familyName) == FcResultMatch) {
        result.interfaceFamily = QString::fromUtf8(reinterpret_cast<const char*>(familyName));
    }
    if (match) {
        FcPatternDestroy(match);
    }
    QStringList faceFiles;
    if (!result.interfaceFamily.isEmpty()) {
        const QByteArray name = result.interfaceFamily.toUtf8();
        FcPattern* wanted = FcPatternCreate();
        FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WIDTH, nullptr);
        FcFontSet* faces = FcFontList(nullptr, wanted, objects);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(wanted);
        for (int i = 0; faces && i < faces->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            int width = FC_WIDTH_NORMAL;
            FcPatternGetInteger(faces->fonts[i], FC_INDEX, 0, &index);
            FcPatternGetInteger(faces->fonts[i], FC_WIDTH, 0, &width);
            // Only the first face of each file (index 0) at normal width is cut; other widths and
            // the other faces of a collection file are left out.
            if (FcPatternGetString(faces->fonts[i], FC_FILE, 0, &file) == FcResultMatch && index == 0 &&
                width == FC_WIDTH_NORMAL) {
                faceFiles.append(QString::fromUtf8(reinterpret_cast<const char*>(file)));
            }
        }
        if (faces) {
            FcFontSetDestroy(faces);
        }
    }
    // The font configuration lists them in no set order.
    faceFiles.sort();

    QByteArray key;
    // Without a cache folder or faces there is no key: the faces are then cut in memory on every
    // start and installed from data.
    if (!cacheFolder.isEmpty() && !faceFiles.isEmpty()) {
        key = cacheKey(result.interfaceFamily, colourFile, faceFiles);
        result.files = cachedFaces(cacheFolder, key);
    }
    if (result.files.isEmpty()) {
        for (const QString& path : faceFiles) {
            QFile face(path);
            if (!face.open(QIODevice::ReadOnly)) {
                continue;
            }
            QByteArray cut = withoutCodePoints(face.readAll(), drop);
            if (!cut.isEmpty()) {
                result.faces.append(std::move(cut));
            }
        }
        if (!key.isEmpty() && !result.faces.isEmpty()) {
            result.files = keepFaces(cacheFolder, key, result.faces);
            if (!result.files.isEmpty()) {
                // Read from the cache from now on, as later starts do.
                result.faces.clear();
            }
        }
    }
    FcCharSetDestroy(pictographs);
    return result;
}

bool ColourEmojiFont::install(const Faces& faces) {
    QFont font = QApplication::font();
    // The cut faces stand in only for the family they were cut from. If the application font
    // resolves to another family, nothing is registered.
    if ((faces.faces.isEmpty() && faces.files.isEmpty()) || QFontInfo(font).family() != faces.interfaceFamily) {
        return false;
    }
    bool registered = false;
    const auto registers = [&registered](int id) {
        // True once any face registers under family(); a face that fails, or registers under
        // another name, does not count.
        registered = registered || (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family()));
    };
    for (const QByteArray& face : faces.faces) {
        registers(QFontDatabase::addApplicationFontFromData(face));
    }
    // By path: the font library reads what it needs of them, instead of a copy of each in memory.
    for (const QString& file : faces.files) {
        registers(QFontDatabase::addApplicationFont(file));
    }
    if (!registered) {
        return false;
    }
    // The cut family comes first, then the colour font for the dropped pictographs, then the full
    // interface family.
    font.setFamilies({family(), colourFamily(), faces.interfaceFamily});
    QApplication::setFont(font);
    return true;
}

} // namespace quelm
