#!/usr/bin/python3
"""Draws the application's interface pictures into data/UI/Images.

Run by hand (python3-pil) after adding a name below; the PNGs it writes are committed. Each
picture is a plain shape in one colour with a short mark, so that it is small and that a test
or a user can tell the pictures apart. An image button's picture also gets its "_down",
"_hover", "_disabled" and "_focus" variants, each a distinct tint of the same shape.
"""

import os
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "Images")

# folder, name, (width, height), colour, mark, whether it is an image button with variants
BUTTON = True
PLAIN = False
# Annotation icons are white on transparency (an outline and a mark), so that the annotation's
# colour tints them.
ICON = None
PICTURES = [
    ("MessageBox", "message-icon-message-box-error", (48, 48), (200, 40, 40), "!", PLAIN),
    ("MessageBox", "message-icon-info", (48, 48), (40, 110, 200), "i", PLAIN),
    ("MessageBox", "message-icon-question", (48, 48), (40, 150, 90), "?", PLAIN),
    ("MainTabWidget", "close", (16, 16), (90, 90, 90), "x", BUTTON),
    ("MainTabWidget", "button", (16, 16), (70, 70, 120), "+", BUTTON),
    ("MainToolBar", "open", (40, 40), (230, 170, 40), "O", BUTTON),
    ("MainToolBar", "word", (40, 40), (40, 90, 180), "W", BUTTON),
    ("MainToolBar", "open_office", (40, 40), (30, 140, 200), "W", BUTTON),
    ("MainToolBar", "search", (40, 40), (110, 110, 110), "S", BUTTON),
    ("MainToolBar", "area", (40, 40), (0, 164, 212), "A", BUTTON),
    ("MainToolBar", "all", (40, 40), (0, 130, 170), "*", BUTTON),
    ("MainToolBar", "tell_a_friend", (40, 40), (200, 90, 30), "@", BUTTON),
    ("MainToolBar", "main-tool-bar-bg", (1, 70), (40, 40, 40), "", PLAIN),
    ("MainToolBar", "background_left", (10, 70), (30, 30, 30), "", PLAIN),
    ("MainToolBar", "main-toolbar-divider", (2, 48), (80, 80, 80), "", PLAIN),
    ("FooterToolBar", "first", (24, 24), (70, 70, 70), "|<", BUTTON),
    ("FooterToolBar", "previous", (24, 24), (70, 70, 70), "<", BUTTON),
    ("FooterToolBar", "next", (24, 24), (70, 70, 70), ">", BUTTON),
    ("FooterToolBar", "last", (24, 24), (70, 70, 70), ">|", BUTTON),
    ("FooterToolBar", "zoomplus", (24, 24), (70, 70, 70), "+", BUTTON),
    ("FooterToolBar", "zoomminus", (24, 24), (70, 70, 70), "-", BUTTON),
    ("FooterToolBar", "rotate", (24, 24), (70, 70, 70), "R", BUTTON),
    ("FooterToolBar", "facebook", (24, 24), (59, 89, 152), "f", BUTTON),
    ("FooterToolBar", "facebook_normal", (24, 24), (59, 89, 152), "f", PLAIN),
    ("FooterToolBar", "twitter", (24, 24), (29, 161, 242), "t", BUTTON),
    ("FooterToolBar", "twitter_normal", (24, 24), (29, 161, 242), "t", PLAIN),
    ("FooterToolBar", "separator", (2, 24), (90, 90, 90), "", PLAIN),
    ("Menu", "open_file", (16, 16), (230, 170, 40), "O", PLAIN),
    ("Menu", "word", (16, 16), (40, 90, 180), "W", PLAIN),
    ("Menu", "open_office", (16, 16), (30, 140, 200), "W", PLAIN),
    ("Menu", "conv-icons-word-standard", (16, 16), (40, 90, 180), "S", PLAIN),
    ("Menu", "conv-icons-word-frames", (16, 16), (40, 90, 180), "F", PLAIN),
    ("Menu", "conv-icons-word-text", (16, 16), (40, 90, 180), "T", PLAIN),
    ("Menu", "email", (16, 16), (200, 90, 30), "@", PLAIN),
    ("Menu", "select_all", (16, 16), (0, 130, 170), "*", PLAIN),
    ("Menu", "first", (16, 16), (70, 70, 70), "|<", PLAIN),
    ("Menu", "next", (16, 16), (70, 70, 70), ">", PLAIN),
    ("Menu", "last", (16, 16), (70, 70, 70), ">|", PLAIN),
    ("Menu", "go_to_page", (16, 16), (70, 70, 70), "#", PLAIN),
    ("Menu", "zoom_plus", (16, 16), (70, 70, 70), "+", PLAIN),
    ("Menu", "zoom_minus", (16, 16), (70, 70, 70), "-", PLAIN),
    ("Menu", "actual_size", (16, 16), (70, 70, 70), "1", PLAIN),
    ("Menu", "fit_page", (16, 16), (70, 70, 70), "P", PLAIN),
    ("Menu", "fit_width", (16, 16), (70, 70, 70), "W", PLAIN),
    ("OptionsDialog", "menuicon_word", (32, 32), (40, 90, 180), "W", PLAIN),
    ("OptionsDialog", "dialog_background_footer", (1, 55), (30, 30, 30), "", PLAIN),
    ("OptionsDialog", "conv-separator", (2, 40), (150, 150, 150), "", PLAIN),
    ("OptionsDialog", "conversion-patch", (16, 16), (0, 164, 212), "", PLAIN),
    ("ConvertDialogs", "help_icon", (24, 24), (40, 110, 200), "?", BUTTON),
    ("ConvertDialogs", "conv-icons-xls-auto", (64, 64), (30, 130, 70), "A", PLAIN),
    ("ConvertDialogs", "conv-icons-xls-custom", (64, 64), (30, 130, 70), "C", PLAIN),
    ("ConvertDialogs", "conv-icons-pub-standard", (64, 64), (0, 120, 120), "S", PLAIN),
    ("ConvertDialogs", "conv-icons-pub-custom", (64, 64), (0, 120, 120), "C", PLAIN),
    ("ConvertDialogs", "conv-icons-pub-paragraph", (64, 64), (0, 120, 120), "P", PLAIN),
    ("ConvertDialogs", "conv-icons-pub-token", (64, 64), (0, 120, 120), "T", PLAIN),
    ("PreviewPanel", "menu_24x24", (24, 24), (70, 70, 70), "=", BUTTON),
    ("QuickStartTips", "quick-start-dialog-image-open", (480, 250), (230, 170, 40), "OPEN", PLAIN),
    ("QuickStartTips", "quick-start-dialog-image-select", (480, 250), (0, 130, 170), "SELECT", PLAIN),
    ("QuickStartTips", "quick-start-dialog-image-convert", (480, 250), (40, 90, 180), "CONVERT", PLAIN),
    ("QuickStartTips", "quick-start-dialog-tab-open", (480, 36), (150, 110, 30), "1 Open", PLAIN),
    ("QuickStartTips", "quick-start-dialog-tab-select", (480, 36), (0, 90, 120), "2 Select", PLAIN),
    ("QuickStartTips", "quick-start-dialog-tab-convert", (480, 36), (30, 60, 120), "3 Convert", PLAIN),
    ("About", "about-background", (410, 294), (45, 45, 50), "", PLAIN),
    ("About", "about-logo", (55, 55), (0, 164, 212), "Q", PLAIN),
    ("About", "about-title", (321, 41), (60, 60, 70), "Quarlin", PLAIN),
    ("PreviewPanel", "button_left", (16, 16), (70, 70, 70), "<", BUTTON),
    ("PreviewPanel/Thumbnails", "thumbnail-normal", (24, 24), (60, 110, 170), "T", PLAIN),
    ("PreviewPanel/Bookmarks", "bookmark", (24, 24), (60, 110, 170), "B", PLAIN),
    ("PreviewPanel/Bookmarks", "bookmarks_16x16", (16, 16), (60, 110, 170), "", PLAIN),
    ("PreviewPanel/Bookmarks", "bookmarks_16x16_off", (16, 16), (220, 140, 30), "", PLAIN),
    ("PreviewPanel/Attachments", "attach-normal", (24, 24), (60, 110, 170), "@", PLAIN),
    ("ToolBox/CustomExcelConversion", "excel-page-extend", (24, 24), (30, 130, 70), "<>", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-page-exclude", (24, 24), (160, 60, 40), "><", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-table-add", (24, 24), (30, 130, 70), "T+", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-table-delete", (24, 24), (160, 60, 40), "T-", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-table-automatic", (24, 24), (40, 110, 200), "TA", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-column-add", (24, 24), (30, 130, 70), "C+", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-column-delete", (24, 24), (160, 60, 40), "C-", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-row-add", (24, 24), (30, 130, 70), "R+", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-row-delete", (24, 24), (160, 60, 40), "R-", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-edit-header", (24, 24), (110, 70, 160), "H", BUTTON),
    ("ToolBox/CustomExcelConversion", "excel-edit-footer", (24, 24), (110, 70, 160), "F", BUTTON),
    ("Annotations/StickyNote", "accept", (16, 16), (40, 150, 90), "v", BUTTON),
    ("Annotations/StickyNote", "cancel", (16, 16), (200, 40, 40), "x", BUTTON),
] + [("Annotations/StickyNote/icons", name, (20, 20), ICON, mark, PLAIN) for name, mark in (
    ("checkmark", "v"), ("circle", "o"), ("comment", "C"), ("cross", "x"), ("crosshairs", "+"),
    ("help", "?"), ("insertText", "^"), ("key", "K"), ("newParagraph", "NP"), ("paragraph", "P"),
    ("rightArrow", ">"), ("rightPointer", "=>"), ("star", "*"), ("textNote", "N"), ("upArrow", "A"),
    ("upLeftArrow", "\\"))] + [
    ("Annotations/FileAttachment", "attachment", (20, 20), ICON, "@", PLAIN),
    ("Annotations/FileAttachment", "paperclip", (20, 20), ICON, "U", PLAIN),
    ("Annotations/FileAttachment", "tag", (20, 20), ICON, "T", PLAIN),
    ("Annotations/FileAttachments", "Graph", (20, 20), ICON, "G", PLAIN),
    ("Annotations/Sound", "Ear", (20, 20), ICON, "E", PLAIN),
    ("Annotations/Sound", "Microphone", (20, 20), ICON, "M", PLAIN),
    ("Annotations/Sound", "Sound", (20, 20), ICON, "S", PLAIN),
]


def tint(colour, variant):
    r, g, b = colour
    if variant == "_down":
        return (r * 3 // 5, g * 3 // 5, b * 3 // 5)
    if variant == "_hover":
        return (r + (255 - r) * 2 // 5, g + (255 - g) * 2 // 5, b + (255 - b) * 2 // 5)
    if variant == "_disabled":
        grey = (r + g + b) // 3 // 2 + 100
        return (grey, grey, grey)
    if variant == "_focus":
        return (b, r, g)
    return colour


def draw(path, size, colour, mark, outline=None):
    width, height = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    paint = ImageDraw.Draw(image)
    if colour is ICON:
        paint.rounded_rectangle((0, 0, width - 1, height - 1), radius=3, outline=(255, 255, 255, 255), width=2)
        box = paint.textbbox((0, 0), mark)
        paint.text(((width - (box[2] - box[0])) // 2 - box[0], (height - (box[3] - box[1])) // 2 - box[1]), mark,
                   fill=(255, 255, 255, 255))
    elif width >= 12 and height >= 12:
        paint.rounded_rectangle((0, 0, width - 1, height - 1), radius=max(2, min(size) // 6), fill=colour,
                                outline=outline)
        if mark:
            box = paint.textbbox((0, 0), mark)
            x = (width - (box[2] - box[0])) // 2 - box[0]
            y = (height - (box[3] - box[1])) // 2 - box[1]
            paint.text((x, y), mark, fill=(255, 255, 255, 255))
    else:
        paint.rectangle((0, 0, width - 1, height - 1), fill=colour)
    # A few colours only: a palette keeps the files at a few hundred bytes.
    image.quantize(colors=16, method=Image.Quantize.FASTOCTREE).save(path, optimize=True)


def main():
    written = 0
    for folder, name, size, colour, mark, button in PICTURES:
        os.makedirs(os.path.join(IMAGES, folder), exist_ok=True)
        draw(os.path.join(IMAGES, folder, name + ".png"), size, colour, mark)
        written += 1
        if not button:
            continue
        for variant in ("_down", "_hover", "_disabled", "_focus"):
            outline = (255, 255, 255) if variant == "_focus" else None
            draw(os.path.join(IMAGES, folder, name + variant + ".png"), size, tint(colour, variant), mark, outline)
            written += 1
    print(f"{written} pictures written to {IMAGES}", file=sys.stderr)


if __name__ == "__main__":
    main()
