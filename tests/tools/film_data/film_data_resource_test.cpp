// The compiled-in film data: present under its resource path, byte for byte the
// committed file, and accepted by the film library.
#include "film.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(FilmDataResource, CompiledInUnchangedAndAccepted)
{
    QFile res(QStringLiteral(":/data/film/Engine/libFilm/data/film.data"));
    ASSERT_TRUE(res.open(QIODevice::ReadOnly));
    const QByteArray bytes = res.readAll();
    ASSERT_EQ(bytes.size(), kFilmDataBytes);

    QFile committed(QStringLiteral(LUSTREL_SOURCE_DIR "/resources/data/film/film.data"));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bytes == committed.readAll());

    EXPECT_EQ(filmLoadData(bytes.constData(), bytes.size()), FILM_OK);
    EXPECT_EQ(filmFreeData(), FILM_OK);
}
