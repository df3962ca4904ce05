#pragma once
// What a screen reader says for the window's controls that neither the
// layout file nor the controls themselves name or describe. In code rather
// than in the layout file: the layout is shared with other work.

class TForm1;

void nameForScreenReaders(TForm1& window);
