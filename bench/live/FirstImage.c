/* The floor of a saver's activation in a daemon's window: a minimal Xlib
 * program that opens the window it is given (--window-id ID), puts one full
 * image of the window's size in it, through shared memory when the server
 * offers it as crashmime does, and then waits to be ended. Plain C, so that
 * it loads no more than libc and Xlib. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

static XImage*
SharedImage(Display* display, XWindowAttributes* attributes, XShmSegmentInfo* shm)
{
	if (!XShmQueryExtension(display))
		return NULL;
	XImage* image = XShmCreateImage(display, attributes->visual, (unsigned)attributes->depth, ZPixmap, NULL,
		shm, (unsigned)attributes->width, (unsigned)attributes->height);
	if (image == NULL)
		return NULL;
	shm->shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
	shm->shmaddr = image->data = shmat(shm->shmid, NULL, 0);
	shm->readOnly = False;
	XShmAttach(display, shm);
	XSync(display, False);
	shmctl(shm->shmid, IPC_RMID, NULL);
	return image;
}

int
main(int argc, char** argv)
{
	if (argc != 3 || strcmp(argv[1], "--window-id") != 0) {
		fprintf(stderr, "usage: first-image --window-id ID\n");
		return 2;
	}
	const Window window = (Window)strtoul(argv[2], NULL, 0);
	Display* display = XOpenDisplay(NULL);
	if (display == NULL) {
		fprintf(stderr, "first-image: cannot open the display\n");
		return 1;
	}
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes)) {
		fprintf(stderr, "first-image: no window %s\n", argv[2]);
		return 1;
	}
	XShmSegmentInfo shm;
	XImage* image = SharedImage(display, &attributes, &shm);
	const int shared = image != NULL;
	if (!shared) {
		image = XCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, 0, NULL,
			(unsigned)attributes.width, (unsigned)attributes.height, 32, 0);
		image->data = malloc((size_t)image->bytes_per_line * (size_t)image->height);
	}
	/* One colour that is not black, so that the probe sees the image arrive. */
	const unsigned long blue = attributes.visual->blue_mask;
	for (int y = 0; y < image->height; ++y) {
		if (image->bits_per_pixel == 32) {
			uint32_t* row = (uint32_t*)(image->data + (size_t)y * (size_t)image->bytes_per_line);
			for (int x = 0; x < image->width; ++x)
				row[x] = (uint32_t)blue;
		} else {
			for (int x = 0; x < image->width; ++x)
				XPutPixel(image, x, y, blue);
		}
	}
	GC gc = XCreateGC(display, window, 0, NULL);
	if (shared) {
		XShmPutImage(display, window, gc, image, 0, 0, 0, 0, (unsigned)image->width, (unsigned)image->height,
			False);
	} else {
		XPutImage(display, window, gc, image, 0, 0, 0, 0, (unsigned)image->width, (unsigned)image->height);
	}
	XSync(display, False);
	/* Until the probe ends it, as a daemon ends its saver. */
	signal(SIGTERM, SIG_DFL);
	for (;;)
		pause();
}
