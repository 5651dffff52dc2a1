#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// The TI-84 Evo's public sample files (tivars_lib_cpp's evo test data,
// found through CORVANE_TI_SAMPLES, under evo/): what an independent
// reading of each holds. sha256 is over the pixels top row first: a
// picture's palette indices a byte each, an image's RGB565 words
// little-endian.
struct EvoSample
{
    const char *file;
    const char *name;
    int marker;
    const char *sha256;
};

inline constexpr EvoSample EvoSamples[] = {
    {"Pic1.8ci2", "Pic1", 15,
     "a2a0867957505b8fa27e4500722d5f8b8ddde2b518253133616420c8fe48edfc"},
    {"Pic2.8ci2", "Pic2", 15,
     "ec6f580be72b8338ab53ae9634f526ab786b6417f05f8bc5c6f31d643373e391"},
    {"Pic3.8ci2", "Pic3", 15,
     "3c13e116bfeb95c2467f9581d8a7df4577562ccec3bdfb59d6672bc0786665ae"},
    {"Pic4.8ci2", "Pic4", 15,
     "8ef92a294548fd1f8724d68c40831302a949356cdaf476b0c61e8e84e3720b18"},
    {"Pic5.8ci2", "Pic5", 15,
     "527f1c4a61c65b285a09de6ad4854350737c2d788207dfd318936017696bb576"},
    {"Pic6.8ci2", "Pic6", 15,
     "9aad344ff469850a388a2fb1dca3fb5ad1c6900005b07974a4e301b6da1a4e0d"},
    {"img_compare/Zelda.8ci2", "Pic1", 15,
     "199a17476c1b8b9feb8487784c85c0e582eba1de1284fa6e9c7616cc059bb534"},
    {"Image1.8ca2", "Image1", 22,
     "2597d4e880aac0c884c70b76142011b9c4a4a209669fea62c4b584da4509af4e"},
    {"Image2.8ca2", "Image2", 22,
     "399207d5d579009b1a07e970d4011b7c642d2d1eb2f0832db6e68483a57a2ecd"},
    {"Image3.8ca2", "Image3", 22,
     "cd97f6a8c666c6973acf057fde5c01f466e51348efcf7a7d2f7454ac1b56e7c3"},
    {"Image4.8ca2", "Image4", 22,
     "7d064f114bc65dc2c9ccbcdc9766cc9a02eb2c9b318865adbe74d52a6504dd1c"},
    {"Image5.8ca2", "Image5", 22,
     "f62aa4787afc3531fa3ed96ac247d87506aa5651a3c7911c34eb3c7926c35e05"},
    {"Image6.8ca2", "Image6", 22,
     "96a3de50c38e0de7c63c36fbe47998a143584d66e98c4951b557ed823fa57f20"},
    {"Image7.8ca2", "Image7", 22,
     "c999ede55282438540559197231f212b873fff5566afe69cd663938b96172caa"},
    {"img_compare/background.8ca2", "Image1", 22,
     "65815f4f905400772933a180d6aeb44e1a02aaa05cffa9fbd910244e5cd89959"},
    {"img_compare/background_ticonnectevo.8ca2", "Image1", 11,
     "e75dd7ae9ab7c383b8aa38d77c6dcaf145e45f402134a2ed8c74f938339da21c"},
};

// The samples as a test's rows: file, name, marker, sha256.
inline void AddEvoSampleRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("marker");
    QTest::addColumn<QByteArray>("sha256");
    for (const EvoSample &row : EvoSamples)
        QTest::newRow(row.file) << QString::fromLatin1(row.file) << QString::fromLatin1(row.name) << row.marker
                                << QByteArray(row.sha256);
}
