// Test-only natives (libbubble_jni_probe.so) that reach into the loaded game
// library: observe its notifications and make the game call into Java.
public final class GameProbe {
    private GameProbe() {}

    // Records every post of this notification name from now on.
    public static native void observe(String name);
    // The recorded posts, one UTF-8 line each ("<name> <payload fields>"), then forgets them.
    public static native byte[] takeObserved();

    public static native void showSDKPay(int price, int payIndex);
    public static native void showSDKAd(int code);
    public static native void showSDKMess(int code);
    public static native void showSDKInfo(int code, byte[] utf8Text);
    // The game's answer as UTF-8 bytes.
    public static native byte[] getSDKMess(int key);
    // Calls every bridge function n times inside one native frame.
    public static native void repeatCalls(int n);
    public static native void drainPool();
}
