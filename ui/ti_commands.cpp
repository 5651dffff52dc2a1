// The Load, Save and Clipboard commands of the main window.
#include "ti.h"

void Form1::loadPicture()
{
}

void Form1::savePicture()
{
}

void Form1::copyPicture()
{
}

void Form1::pastePicture()
{
}
